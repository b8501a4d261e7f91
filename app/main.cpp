/*
 * Runs the game with logging set up around it and returns its result.
 */
#include "app/Entry.h"

#include "foundation/Log.h"

#include <log4cplus/initializer.h>

int main(int argc, char** argv)
{
    log4cplus::Initializer logging;
    int result = RunGame(argc, argv, EntryOptions());
    shutdownLogging();
    return result;
}
