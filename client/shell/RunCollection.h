#pragma once

// "RovEVU --run-collection NAME": one task collection run without any window,
// for a systemd user timer or cron while the program is closed.

#include "ServersFile.h"
#include "TaskRunner.h"

#include <QString>

#include <cstdio>
#include <vector>

// How a scheduled run finds "group\server" in the site manager's tree.
inline bool ResolveTaskServer(const std::vector<TServerNode>& tree, const QString& group, const QString& server,
                              TTaskServer& out)
{
    const TServerNode* node = ServersFile::FindServer(tree, group, server);
    if (!node)
        return false;
    out.HostName = node->Info.HostName;
    out.Port = node->Info.Port;
    out.UserName = node->Info.UserName;
    out.Password = node->Info.Password;
    return true;
}

// Runs the first collection of schedule.dat named `name` (exact name first,
// then without regard to case) with the site manager of Servers.dat and the
// options of the settings; its log goes to `out`. schedule.dat is left as it
// is. Returns 0 when every task succeeded, 1 when something failed, 2 when
// there is no such collection.
int RunCollectionCommand(const QString& name, FILE* out);
