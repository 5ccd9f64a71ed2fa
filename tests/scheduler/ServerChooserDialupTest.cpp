// The server chooser of a collection lists the dial-up entries; without
// NetworkManager it lists nothing and says nothing (the dialer window is
// where that is explained), while any other failure is still said.

#include "MemoryDialup.h"
#include "Prompt.h"
#include "ScheduleDialogs.h"

#include <QListWidget>

#include <gtest/gtest.h>

TEST(ServerChooserDialupTest, WithoutNetworkManagerTheEntriesStayEmptyQuietly)
{
    TMemoryDialup dialup;
    dialup.Entries.append(TDialEntry{"MyISP", "pppoe", "", "", false, ""});
    TScriptedPrompt prompt;
    IDialup::SetInstance(&dialup);
    IPrompt::SetInstance(&prompt);
    struct TCase {
        int Error;
        QStringList Listed;
        int Messages;
    };
    for (const TCase& c : {TCase{deOk, {"MyISP"}, 0}, TCase{deNoService, {}, 0}, TCase{deServiceError, {}, 1}}) {
        SCOPED_TRACE(c.Error);
        dialup.Fail["EnumEntries"] = c.Error;
        prompt.Clear();
        TSelectServerForm form;
        for (int i = 0; i < 2; ++i) // "Add server" twice
            form.Prepare({{"Web", {"Main"}}});
        auto* entries = form.findChild<QListWidget*>("lstEntries");
        ASSERT_NE(entries, nullptr);
        QStringList listed;
        for (int i = 0; i < entries->count(); ++i)
            listed << entries->item(i)->text();
        EXPECT_EQ(listed, c.Listed);
        EXPECT_EQ(prompt.Asked.size(), 2 * c.Messages);
        for (const auto& a : prompt.Asked)
            EXPECT_TRUE(a.Text == "Internet connections enum failed.") << a.Text.toStdString();
    }
    IPrompt::SetInstance(nullptr);
    IDialup::SetInstance(nullptr);
}
