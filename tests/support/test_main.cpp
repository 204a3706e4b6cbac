#include <QApplication>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "support/test_scope.h"
#include "support/unanswered_dialogs.h"

// Every test program runs with a QApplication so GUI tests can make widgets;
// without a display they run on the offscreen platform.
//
// Temporary folders (QTemporaryDir, and those of python3-dbf and the other
// programs a test starts) are kept in memory where the system has it, unless
// TMPDIR names a place: the tables, the journal and the settings are flushed
// at every change, and on a disk that builds share each flush waits for the
// disk (an upgrade's tests spent nine tenths of their time so). What a flush
// keeps on a power cut is not looked at there anyway: the tests cut writes
// short through the table layer's disk hook.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("TMPDIR")) {
        const QFileInfo shm("/dev/shm");
        if (shm.isDir() && shm.isWritable())
            qputenv("TMPDIR", "/dev/shm");
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kelro::testsupport::WatchForUnansweredDialogs();
    ::testing::InitGoogleTest(&argc, argv);
    kelro::testsupport::EndWaitsWithTheirTests();
    return RUN_ALL_TESTS();
}
