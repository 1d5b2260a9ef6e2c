/*
 * Runs the shared torture driver on tamblor's processor and returns its exit code.
 */
#include "Torture.h"

#include "tamblor/TamblorAudioProcessor.h"

int main (int argc, char** argv)
{
    return zt::torture::runFromCommandLine (zt::torture::subjectFor<tamblor::TamblorAudioProcessor>(), argc,
                                            argv);
}
