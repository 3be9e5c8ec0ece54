#pragma once
// A helper server for a test (an X server, a message bus) that announces itself with one line
// on its standard output once it takes connections: a display number, a bus address.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace velmora::test {

// Starts the program and waits for its first line. False, with a reason in error, when it does
// not start or says nothing.
bool startAnnouncingProcess(
    QProcess& process, const QString& program, const QStringList& args, QString* line, QString* error);

// Ends it: politely first, then by force.
void stopProcess(QProcess& process);

}  // namespace velmora::test
