/*
 * Runs the shared torture driver on brimmel's processor and returns its exit code.
 */
#include "Torture.h"

#include "brimmel/BrimmelAudioProcessor.h"

int main (int argc, char** argv)
{
    return zt::torture::runFromCommandLine (zt::torture::subjectFor<brimmel::BrimmelAudioProcessor>(), argc,
                                            argv);
}
