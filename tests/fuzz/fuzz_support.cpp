#include "fuzz_support.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>
#include <cstdlib>

namespace tavrimex::fuzz {

void ensureApplication() {
    if (QCoreApplication::instance()) {
        return;
    }
    static int argc = 1;
    static char name[] = "tavrimex-fuzz";
    static char* argv[] = {name, nullptr};
    // Warnings about rejected input would flood the run; the verdict is a crash or none.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
    new QCoreApplication(argc, argv);
}

void fail(const char* what) {
    std::fprintf(stderr, "fuzz property broken: %s\n", what);
    std::abort();
}

} // namespace tavrimex::fuzz
