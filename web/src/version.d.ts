/** The program's version, compiled into the page from CMakeLists.txt. */
declare const __ZULK_VERSION__: string;
