/*
 * Passes the command line unchanged to `Run`, whose result becomes the exit code.
 */
#include "app/Frame_Extractor.h"

int main(int argc, char** argv)
{
    return Korrundane::Run(argc, argv);
}
