/* A "libGL.so" that offers the multitexture unit selector only under its
 * extension name; every other entry point is missing. */
unsigned q5test_last_unit = 0;

void glActiveTextureARB(unsigned unit) { q5test_last_unit = unit; }
