/*
 * Runs the shared torture driver on lagwell's delay processor and returns its exit code.
 */
#include "Torture.h"

#include "lagwell/DelayAudioProcessor.h"

int main (int argc, char** argv)
{
    return zt::torture::runFromCommandLine (zt::torture::subjectFor<lagwell::DelayAudioProcessor>(), argc,
                                            argv);
}
