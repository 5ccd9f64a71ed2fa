/*
 * Runs ShellFileOperation for delete, copy, move and rename on real files and checks the disk
 * afterwards. The fixture supplies a temporary folder and installs a scripted prompt, which
 * returns prepared answers and records what was asked. A test queues its answers before the call,
 * then compares the returned bool, the recorded questions and the remaining files. In these tests
 * a refusal, a cancel or an error makes the call return false, even when other items were
 * processed.
 */
#include "Prompt.h"
#include "ShellFileOperation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// GoogleTest builds a new fixture object for each test, so files, queued answers and recorded
// questions do not carry over. The temporary folder is deleted along with the fixture.
class ShellFileOperationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        Root = m_dir.path();
        IPrompt::SetInstance(&Prompt);
    }
    // The installed prompt is a member of this fixture. Clearing the pointer here keeps it from
    // dangling once the fixture is destroyed.
    void TearDown() override { IPrompt::SetInstance(nullptr); }

    QString P(const QString& rel) const { return Root + "/" + rel; }

    // A tree with a link to a file and a link to a folder that both lie
    // outside it.
    void MakeTreeWithOutsideLinks()
    {
        WriteFile(P("outside/keep.txt"), "outside file");
        WriteFile(P("outside/dir/deep.txt"), "outside deep");
        WriteFile(P("tree/a.txt"), "A");
        // The explicit length is needed because the data starts with a zero byte, where a C string
        // would end. The 0xff byte is not valid UTF-8, so a copy that went through text would
        // alter it.
        WriteFile(P("tree/sub/b.bin"), QByteArray("\0\1\2\xff", 4));
        WriteFile(P("tree/.hidden"), "H");
        ASSERT_TRUE(QFile::link(P("outside/keep.txt"), P("tree/filelink")));
        ASSERT_TRUE(QFile::link(P("outside/dir"), P("tree/sub/dirlink")));
    }

    void ExpectOutsideIntact()
    {
        EXPECT_EQ(ReadFile(P("outside/keep.txt")), "outside file");
        EXPECT_EQ(ReadFile(P("outside/dir/deep.txt")), "outside deep");
        // The single entry shows that nothing was added to or removed from the outside folder by
        // way of dirlink.
        EXPECT_EQ(QDir(P("outside/dir")).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 1);
    }

    QTemporaryDir m_dir;
    QString Root;
    TScriptedPrompt Prompt;
};

TEST_F(ShellFileOperationTest, DeleteAsksOnceForAllAndRemovesForGood)
{
    WriteFile(P("one.txt"), "1");
    WriteFile(P("folder/inner/two.txt"), "2");
    Prompt.AnswerMessage(mrYes);
    EXPECT_TRUE(ShellFileOperation(foDelete, {P("one.txt"), P("folder")}));
    ASSERT_EQ(Prompt.Asked.size(), 1);
    EXPECT_EQ(Prompt.Asked[0].Kind, "message");
    EXPECT_TRUE(Prompt.Asked[0].Text.contains("2 items"));
    EXPECT_FALSE(QFileInfo::exists(P("one.txt")));
    EXPECT_FALSE(QFileInfo::exists(P("folder")));
}

TEST_F(ShellFileOperationTest, DeleteAnsweredNoOrUnansweredLeavesEverything)
{
    WriteFile(P("one.txt"), "1");
    // The mrNone pass queues no answer at all, so the operation must treat a missing answer as a
    // refusal. Both passes use the same file, which therefore has to survive the first.
    for (TMsgResult answer : {mrNo, mrNone}) {
        if (answer != mrNone)
            Prompt.AnswerMessage(answer);
        EXPECT_FALSE(ShellFileOperation(foDelete, {P("one.txt")}));
        EXPECT_EQ(ReadFile(P("one.txt")), "1");
    }
}

TEST_F(ShellFileOperationTest, DeleteRemovesLinksButNeverWhatTheyPointTo)
{
    MakeTreeWithOutsideLinks();
    Prompt.AnswerMessage(mrYes);
    EXPECT_TRUE(ShellFileOperation(foDelete, {P("tree")}));
    EXPECT_FALSE(QFileInfo::exists(P("tree")));
    ExpectOutsideIntact();
    EXPECT_EQ(Prompt.Unanswered(), 0);
}

TEST_F(ShellFileOperationTest, CopyFolderCopiesBytesAndKeepsLinksAsLinks)
{
    MakeTreeWithOutsideLinks();
    QDir().mkpath(P("dest"));
    EXPECT_TRUE(ShellFileOperation(foCopy, {P("tree")}, P("dest")));
    EXPECT_TRUE(Prompt.Asked.isEmpty());
    EXPECT_EQ(ReadFile(P("dest/tree/a.txt")), "A");
    EXPECT_EQ(ReadFile(P("dest/tree/sub/b.bin")), QByteArray("\0\1\2\xff", 4));
    EXPECT_EQ(ReadFile(P("dest/tree/.hidden")), "H");
    const QFileInfo fileLink(P("dest/tree/filelink"));
    const QFileInfo dirLink(P("dest/tree/sub/dirlink"));
    // Reading the content would not tell a copied link from a copied file, since reads follow
    // links. Only the entry itself shows which one was made.
    EXPECT_TRUE(fileLink.isSymLink());
    EXPECT_TRUE(dirLink.isSymLink());
    // The link was made with an absolute path, so its copy still points to the same folder from
    // its new place.
    EXPECT_EQ(dirLink.symLinkTarget(), QFileInfo(P("outside/dir")).canonicalFilePath());
    // the source stays as it was
    EXPECT_EQ(ReadFile(P("tree/a.txt")), "A");
    ExpectOutsideIntact();
}

TEST_F(ShellFileOperationTest, CopyCreatesAMissingDestinationFolder)
{
    WriteFile(P("f.txt"), "data");
    EXPECT_TRUE(ShellFileOperation(foCopy, {P("f.txt")}, P("new/deeper")));
    EXPECT_EQ(ReadFile(P("new/deeper/f.txt")), "data");
}

TEST_F(ShellFileOperationTest, FolderIsNeverCopiedOrMovedIntoItself)
{
    WriteFile(P("tree/sub/x.txt"), "x");
    QDir().mkpath(P("alias"));
    // The path alias/sublink shares no prefix with tree, so comparing path strings would miss that
    // it leads inside the source. The link has to be resolved first.
    ASSERT_TRUE(QFile::link(P("tree/sub"), P("alias/sublink")));
    struct {
        TShellFileOp Op;
        QString Dest;
    } cases[] = {
        {foCopy, P("tree")},        {foCopy, P("tree/sub")}, {foMove, P("tree/sub")},
        {foCopy, P("alias/sublink")}, // the same subfolder reached through a link
        {foMove, P("tree/sub/new")},  // a folder that does not exist yet, inside the source
    };
    // The cases share one tree, so each refusal must leave it untouched for the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Dest.toStdString());
        // Drops the previous case's record, so that the count of one below covers this call alone.
        Prompt.Clear();
        EXPECT_FALSE(ShellFileOperation(c.Op, {P("tree")}, c.Dest));
        ASSERT_EQ(Prompt.Asked.size(), 1);
        EXPECT_EQ(Prompt.Asked[0].Caption, "Error");
        EXPECT_TRUE(Prompt.Asked[0].Text.contains("into itself"));
        EXPECT_EQ(ReadFile(P("tree/sub/x.txt")), "x");
        EXPECT_FALSE(QFileInfo::exists(P("tree/sub/tree")));
        EXPECT_FALSE(QFileInfo::exists(P("tree/tree")));
        // The destination that did not exist must still be absent: the refusal has to come before
        // any folder is created.
        EXPECT_FALSE(QFileInfo::exists(P("tree/sub/new")));
    }
}

TEST_F(ShellFileOperationTest, FileIsNotCopiedOntoItselfAndMoveInPlaceIsANoOp)
{
    WriteFile(P("f.txt"), "keep me");
    Prompt.AnswerMessage(mrYes); // would "replace" if anything asked
    // The destination is the folder that already holds f.txt, so source and target are the same
    // file. Replacing it would destroy the only copy, hence an error result even with a yes
    // waiting.
    EXPECT_FALSE(ShellFileOperation(foCopy, {P("f.txt")}, Root));
    EXPECT_EQ(ReadFile(P("f.txt")), "keep me");
    Prompt.Clear();
    // For a move, the file is already where it should be, so the call succeeds without a question.
    EXPECT_TRUE(ShellFileOperation(foMove, {P("f.txt")}, Root));
    EXPECT_TRUE(Prompt.Asked.isEmpty());
    EXPECT_EQ(ReadFile(P("f.txt")), "keep me");
}

TEST_F(ShellFileOperationTest, ExistingTargetFileIsReplacedOnlyWhenTheUserSaysSo)
{
    // No skips only the file asked about: g.txt is still copied, yet the call returns false
    // because f.txt was not. Cancel ends the whole operation, so g.txt, which comes second in the
    // source list, is never reached.
    struct {
        TMsgResult Answer;
        bool Result;
        QByteArray Target;
        QByteArray SecondTarget; // the second source is copied only when not cancelled
    } cases[] = {
        {mrYes, true, "new", "second"},
        {mrNo, false, "old", "second"},
        {mrCancel, false, "old", "<missing>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Answer));
        // Starts each case without the earlier results. A g.txt left over from the mrYes case
        // would spoil the mrCancel case, which expects it to be missing.
        QDir(P("dest")).removeRecursively();
        WriteFile(P("src/f.txt"), "new");
        WriteFile(P("src/g.txt"), "second");
        WriteFile(P("dest/f.txt"), "old");
        Prompt.Clear();
        Prompt.AnswerMessage(c.Answer);
        EXPECT_EQ(ShellFileOperation(foCopy, {P("src/f.txt"), P("src/g.txt")}, P("dest")), c.Result);
        EXPECT_EQ(ReadFile(P("dest/f.txt")), c.Target);
        EXPECT_EQ(ReadFile(P("dest/g.txt")), c.SecondTarget);
        EXPECT_EQ(ReadFile(P("src/f.txt")), "new");
    }
}

TEST_F(ShellFileOperationTest, MoveFileAndFolder)
{
    WriteFile(P("f.txt"), "file");
    WriteFile(P("tree/sub/x.txt"), "x");
    // The folder dest does not exist yet, so the move has to create it as well.
    EXPECT_TRUE(ShellFileOperation(foMove, {P("f.txt"), P("tree")}, P("dest")));
    EXPECT_FALSE(QFileInfo::exists(P("f.txt")));
    EXPECT_FALSE(QFileInfo::exists(P("tree")));
    EXPECT_EQ(ReadFile(P("dest/f.txt")), "file");
    EXPECT_EQ(ReadFile(P("dest/tree/sub/x.txt")), "x");
}

TEST_F(ShellFileOperationTest, MoveIntoAnExistingFolderMergesAfterOneQuestion)
{
    WriteFile(P("tree/a.txt"), "new a");
    WriteFile(P("tree/b.txt"), "b");
    WriteFile(P("dest/tree/a.txt"), "old a");
    WriteFile(P("dest/tree/c.txt"), "c");
    Prompt.AnswerMessage(mrYes);
    // The one yes given for the folder also covers a.txt inside it. The merged folder takes a.txt
    // and b.txt from the source and keeps its own c.txt.
    EXPECT_TRUE(ShellFileOperation(foMove, {P("tree")}, P("dest")));
    EXPECT_EQ(Prompt.Asked.size(), 1);
    EXPECT_EQ(ReadFile(P("dest/tree/a.txt")), "new a");
    EXPECT_EQ(ReadFile(P("dest/tree/b.txt")), "b");
    EXPECT_EQ(ReadFile(P("dest/tree/c.txt")), "c");
    // A plain rename cannot replace a folder that has contents, so the merge has to move the
    // entries and then remove the emptied source.
    EXPECT_FALSE(QFileInfo::exists(P("tree")));
}

TEST_F(ShellFileOperationTest, MoveIntoAnExistingFolderAnsweredNoKeepsBoth)
{
    WriteFile(P("tree/a.txt"), "new a");
    WriteFile(P("dest/tree/a.txt"), "old a");
    Prompt.AnswerMessage(mrNo);
    EXPECT_FALSE(ShellFileOperation(foMove, {P("tree")}, P("dest")));
    EXPECT_EQ(ReadFile(P("tree/a.txt")), "new a");
    EXPECT_EQ(ReadFile(P("dest/tree/a.txt")), "old a");
}

TEST_F(ShellFileOperationTest, RenameCases)
{
    WriteFile(P("a.txt"), "a");
    WriteFile(P("b.txt"), "b");
    WriteFile(P("folder/x.txt"), "x");
    // For a rename the destination is the full new path, not a folder to put the item into as with
    // copy and move.
    EXPECT_TRUE(ShellFileOperation(foRename, {P("folder")}, P("renamed")));
    EXPECT_EQ(ReadFile(P("renamed/x.txt")), "x");
    EXPECT_TRUE(Prompt.Asked.isEmpty());

    // An existing target is an error here, not a question as it is when copying. Two sources are
    // refused because they cannot both take one name.
    struct {
        QStringList Sources;
        QString Dest;
        QString ErrorPart;
    } refused[] = {
        {{P("a.txt")}, P("b.txt"), "already exists"},
        {{P("a.txt"), P("b.txt")}, P("c.txt"), "one item"},
        {{P("missing.txt")}, P("c.txt"), "does not exist"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.ErrorPart.toStdString());
        Prompt.Clear();
        EXPECT_FALSE(ShellFileOperation(foRename, c.Sources, c.Dest));
        ASSERT_EQ(Prompt.Asked.size(), 1);
        EXPECT_TRUE(Prompt.Asked[0].Text.contains(c.ErrorPart)) << Prompt.Asked[0].Text.toStdString();
        EXPECT_EQ(ReadFile(P("a.txt")), "a");
        EXPECT_EQ(ReadFile(P("b.txt")), "b");
        EXPECT_FALSE(QFileInfo::exists(P("c.txt")));
    }
}

TEST_F(ShellFileOperationTest, SpecialFilesAreReportedNotCopied)
{
    WriteFile(P("tree/a.txt"), "A");
    ASSERT_EQ(::mkfifo(QFile::encodeName(P("tree/pipe")).constData(), 0600), 0);
    // Reading a pipe with no writer would block for ever.
    EXPECT_FALSE(ShellFileOperation(foCopy, {P("tree")}, P("dest")));
    // The pipe does not stop the rest of the folder: a.txt is still copied, though the call
    // returns false.
    EXPECT_EQ(ReadFile(P("dest/tree/a.txt")), "A");
    EXPECT_FALSE(QFileInfo::exists(P("dest/tree/pipe")));
    ASSERT_EQ(Prompt.Asked.size(), 1);
    EXPECT_TRUE(Prompt.Asked[0].Text.contains("pipe"));
}

} // namespace
