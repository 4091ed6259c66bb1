# The licence texts the licence page shows, bundled under :/licences/: the copyright files of
# the Debian packages the app links (as the build machine has them), the common licence texts
# those files point to, and the icon sets' own notices. Copied at configure time, so a changed
# package file is taken on the next configure; a missing one stops the configure and names its
# package (scripts/setup-debian.sh installs them all).
set(licence_doc /usr/share/doc)
set(licence_common /usr/share/common-licenses)
# Resource name, then the file it is copied from.
set(licence_text_files
    qtbase.txt ${licence_doc}/libqt6core6/copyright
    qtdeclarative.txt ${licence_doc}/libqt6quick6/copyright
    qtsvg.txt ${licence_doc}/libqt6svg6/copyright
    openssl.txt ${licence_doc}/libssl3/copyright
    qcoro.txt ${licence_doc}/libqcoro6core0/copyright
    nlohmann-json.txt ${licence_doc}/nlohmann-json3-dev/copyright
    avahi.txt ${licence_doc}/libavahi-client3/copyright
    icu.txt ${licence_doc}/libicu72/copyright
    libuuid.txt ${licence_doc}/libuuid1/copyright
    libxcb.txt ${licence_doc}/libxcb1/copyright
    LGPL-3.txt ${licence_common}/LGPL-3
    GPL-3.txt ${licence_common}/GPL-3
    LGPL-2.1.txt ${licence_common}/LGPL-2.1
    Apache-2.0.txt ${licence_common}/Apache-2.0
    material-design-icons.txt ${CMAKE_SOURCE_DIR}/assets/icons/LICENSE.material-design-icons
    mdi.txt ${CMAKE_SOURCE_DIR}/assets/icons/LICENSE.mdi
)
set(licence_out ${CMAKE_CURRENT_BINARY_DIR}/licences)
set(licence_resources)
list(LENGTH licence_text_files licence_count)
math(EXPR licence_last "${licence_count} - 1")
foreach(i RANGE 0 ${licence_last} 2)
    math(EXPR j "${i} + 1")
    list(GET licence_text_files ${i} name)
    list(GET licence_text_files ${j} source)
    if(NOT EXISTS ${source})
        message(FATAL_ERROR "Licence text ${source} is missing: install its package (scripts/setup-debian.sh)")
    endif()
    configure_file(${source} ${licence_out}/${name} COPYONLY)
    list(APPEND licence_resources ${licence_out}/${name})
endforeach()
# Boost's copyright file lists every file of the whole source tree (2 MB); the licence the
# headers the app uses are under is its Boost Software License paragraph.
file(GLOB boost_copyrights ${licence_doc}/libboost1.*-dev/copyright)
if(NOT boost_copyrights)
    message(FATAL_ERROR "Boost's copyright file is missing: install libboost-dev (scripts/setup-debian.sh)")
endif()
list(SORT boost_copyrights)
list(GET boost_copyrights -1 boost_copyright)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${boost_copyright})
file(READ ${boost_copyright} boost_text)
string(FIND "${boost_text}" "\nLicense: BSL-1.0\n Boost Software License" boost_start)
if(boost_start LESS 0)
    message(FATAL_ERROR "${boost_copyright} holds no Boost Software License paragraph")
endif()
math(EXPR boost_start "${boost_start} + 1")
string(SUBSTRING "${boost_text}" ${boost_start} -1 boost_text)
string(FIND "${boost_text}" "\n\n" boost_end)
string(SUBSTRING "${boost_text}" 0 ${boost_end} boost_text)
file(WRITE ${licence_out}/boost.txt.new "From ${boost_copyright}:\n\n${boost_text}\n")
file(COPY_FILE ${licence_out}/boost.txt.new ${licence_out}/boost.txt ONLY_IF_DIFFERENT)
list(APPEND licence_resources ${licence_out}/boost.txt)

qt_add_resources(tavrimex_ui_shell licence_texts
    PREFIX /licences
    BASE ${licence_out}
    FILES ${licence_resources})
