/*
 * Hands the whole command line to Main::main and returns its exit status.
 */
#include "App/TumboltApp.h"

int main(int argc, char **argv)
{
    return Main::main(argc, argv);
}
