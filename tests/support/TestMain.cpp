/*
 * Runs the linked GoogleTest tests while log4cplus is up, then shuts logging down.
 */
#include "foundation/Log.h"

#include <gtest/gtest.h>
#include <log4cplus/initializer.h>

int main(int argc, char** argv)
{
    log4cplus::Initializer logging;
    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    shutdownLogging();
    return rc;
}
