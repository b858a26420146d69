/* A "libGL.so" that the loader finds and then refuses: it refers to data that
 * nothing defines, and data references are bound at load time. */
extern int q5test_symbol_nobody_defines;
int* q5test_broken_reference = &q5test_symbol_nobody_defines;
