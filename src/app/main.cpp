// The program's entry: takes no arguments and reads no environment of its own.
#include "app/entry.h"

int main() { velmora::enter(velmora::shell::plain_shell_setup()); }
