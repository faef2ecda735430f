#ifndef ORVANE_TESTS_APP_CONSOLE_WAIT_H
#define ORVANE_TESTS_APP_CONSOLE_WAIT_H

#include <QCoreApplication>
#include <QTest>

// Lets queued console lines reach the pane.
inline void drainEvents()
{
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

#endif
