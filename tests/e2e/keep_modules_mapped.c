/*
 * Preloaded into the app by scripts/soak-quit.sh under the sanitizers: dlclose does nothing, so
 * every module loaded at run time (Qt's platform, image-format and input plug-ins, the graphics
 * drivers) stays mapped until the leak check at exit, and what they allocated is reported with
 * their names and functions instead of as "<unknown module>".
 */
int dlclose(void* handle) {
    (void)handle;
    return 0;
}
