/*
 * Starts a helper program, hands back the first line it prints, and ends it on request.
 * startAnnouncingProcess blocks until that line is complete; stopProcess can follow in any state
 * and returns at once when nothing runs.
 */
#include "tests/support/announcing_process.h"

namespace velmora::test {

bool startAnnouncingProcess(
    QProcess& process, const QString& program, const QStringList& args, QString* line, QString* error)
{
    process.start(program, args);
    if (!process.waitForStarted(10000)) {
        *error = program + QStringLiteral(" does not start: ") + process.errorString();
        return false;
    }
    QByteArray output;
    while (!output.contains('\n')) {
        // The 20 s count anew for each piece of output, as a line may arrive in several.
        if (!process.waitForReadyRead(20000)) {
            *error =
                program + QStringLiteral(" said nothing: ") + QString::fromLocal8Bit(process.readAllStandardError());
            return false;
        }
        output += process.readAllStandardOutput();
    }
    *line = QString::fromLocal8Bit(output.left(output.indexOf('\n')).trimmed());
    return true;
}

void stopProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(2000);
}

}  // namespace velmora::test
