/*
 * Runs one named task collection to its end and turns the outcome into an exit code. The schedule
 * is read and searched first, so an unknown name ends the run before the servers and options are
 * loaded. Those then set up a task runner, which calls back to look up a server by group and name
 * and writes its log through the same line writer as this code.
 */
#include "RunCollection.h"

#include "Options.h"
#include "ScheduleData.h"
#include "ServersFile.h"
#include "Settings.h"
#include "TaskRunner.h"

int RunCollectionCommand(const QString& name, FILE* out)
{
    const auto say = [out](const QString& line) {
        std::fputs(line.toLocal8Bit().constData(), out);
        std::fputc('\n', out);
        std::fflush(out);
    };
    ScheduleFile::ReadResult schedule = ScheduleFile::Load(ScheduleFile::DefaultPath());
    for (const QString& p : schedule.Problems)
        say("schedule.dat: " + p);
    TScheduleTables& tables = schedule.Tables;
    int found = -1;
    // The second pass runs only when no exact match exists. With "Backup" before "backup", asking
    // for "backup" finds the second at once, while "BACKUP" falls to pass 1 and takes the first.
    for (int pass = 0; pass < 2 && found < 0; ++pass)
        for (int i = 0; i < int(tables.Collections.size()) && found < 0; ++i)
            if (tables.Collections[size_t(i)].Name.compare(name, pass == 0 ? Qt::CaseSensitive
                                                                            : Qt::CaseInsensitive) == 0)
                found = i;
    if (found < 0) {
        say("No task collection named \"" + name + "\" in " + ScheduleFile::DefaultPath());
        return 2;
    }

    const std::vector<TServerNode> servers = ServersFile::Load(ServersFile::DefaultPath());
    TOptions options;
    options.Load(TSettings());
    options.LoadLists();
    TTaskRunner runner;
    runner.Log = say;
    runner.AsciiList = options.AsciiList;
    runner.MailAddress = options.Mail;
    runner.ProxyServer = options.Proxy;
    runner.Reconnect.Tries = options.ReconnectTries;
    options.ApplyTransferChoices(runner.RuzIveDarezi());
    // Captures the tree by reference, so `servers` must outlive the run below.
    runner.ResolveServer = [&servers](const QString& group, const QString& server, TTaskServer& s) {
        return ResolveTaskServer(servers, group, server, s);
    };
    say(tables.Collections[size_t(found)].Name + " - task execution status");
    const bool ok = runner.RunCollection(tables, found);
    say(ok ? "Every task succeeded" : "Some tasks failed");
    return ok ? 0 : 1;
}
