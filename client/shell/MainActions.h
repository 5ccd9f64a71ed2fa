#pragma once

// The main window's commands. Every command is one QAction with its name as
// objectName, reached in code through its typed handle (a member of
// TMainActions); the table of names, captions, shortcuts, hints, icons and
// handlers is in MainActions.cpp. Menus, toolbars and pop-up menus are lists
// of handles.

#include <QList>
#include <QString>

#include <initializer_list>

class QAction;
class QMenu;
class QToolBar;

// clang-format off
#define ROVEVU_MAIN_ACTIONS(X) \
    X(ConnectAction) X(QuickConnectAction) X(DisconnectAction) X(AbortConnectionAction) \
    X(InternetConnectAction) X(InternetDisconnectAction) X(ExitAction) \
    X(NewServerFolderAction) X(AddServerWizAction) X(AddServerAction) X(EditServerAction) X(DelServerAction) \
    X(NewProjectAction) X(CreateProjectFolderAction) X(AddProjectFolderAction) X(AddProjFileAction) \
    X(EditProjFileAction) X(DelProjFileAction) X(UploadAction) \
    X(UploadFilesAction) X(acMoveUp) X(CompressAction) X(acLocalOneLavelUp) X(acMakeDirectory) \
    X(acCopyToFolder) X(acMoveToFolder) X(acLocalRename) X(acLocalDeleteFile) X(acLocalEditFile) \
    X(DirUpAction) X(GoBackAction) X(GoForwardAction) X(GetDirAction) X(DownloadAction) X(acMoveDown) \
    X(DecompressAction) X(MkDirAction) X(RenameAction) X(DelAction) X(UpperCaseAction) X(LowerCaseAction) \
    X(AsSentenceAction) X(ViewAction) X(EditHTMLAction) X(ExecuteAction) X(AttrAction) X(PropertiesAction) \
    X(FileFindAction) X(SelectAllServerAction) X(InvertSelectionServerAction) X(SelectAllLocalAction) \
    X(InvertSelectionLocalAction) X(CompareFoldersAction) \
    X(FTPSchedulerAction) X(ScheduleUploadAction) X(ScheduleDownloadAction) X(ScheduleDeleteAction) \
    X(acScheduleRename) X(TastExecutionStatusAction) \
    X(DirectoryInfoAction) X(PrintFilesAction) X(CopyURLAction) X(RemoteSystemAction) X(CommandActionAction) \
    X(AddMyCommandAction) X(RemoveMyCommandAction) X(WinExplorerAction) \
    X(AutoTransferAction) X(BinaryAction) X(AsciiAction) X(MultiThreadAction) X(PassiveTransferAction) \
    X(NoCaseAction) X(UpperCaseAction1) X(LowerCaseAction1) \
    X(OptionsAction) X(CustomizeAction) X(StandartStyleAction) X(XPStyleAction) X(MenuShadowAction) \
    X(AsIconAction) X(AsSmallIconAction) X(AsListAction) X(AsReportAction) \
    X(ClearMessagesAction) X(SaveMessagesAction) \
    X(HelpAction) X(TipsOfDayAction) X(HomePageAction) X(MailAction) X(AboutAction)
// clang-format on

struct TMainActions {
#define ROVEVU_DECLARE_ACTION(n) QAction* n = nullptr;
    ROVEVU_MAIN_ACTIONS(ROVEVU_DECLARE_ACTION)
#undef ROVEVU_DECLARE_ACTION

    // A member of this struct: the typed handle of one command.
    using THandle = QAction* TMainActions::*;

    QAction* operator[](THandle h) const { return this->*h; }
    // Every command in table order.
    QList<QAction*> All() const;
    // The command with this objectName; nullptr when there is none.
    QAction* Find(const QString& name) const;

    // The four view styles in style order ("As Icon" is 0, "As report" 3).
    static constexpr THandle ViewStyles[] = {&TMainActions::AsIconAction, &TMainActions::AsSmallIconAction,
                                             &TMainActions::AsListAction, &TMainActions::AsReportAction};
    // Enabled exactly while the control connection is open.
    static const std::initializer_list<THandle> ConnectionCommands;
    // Switched by the remote list's selection.
    static const std::initializer_list<THandle> SelectionCommands;
    // Of the selection commands, those that act on one item only.
    static const std::initializer_list<THandle> SingleItemCommands;

    // A separator in a list of handles.
    static constexpr THandle Separator = nullptr;
    // Adds the commands (and separators) to a menu or a toolbar.
    void AddTo(QMenu& menu, std::initializer_list<THandle> handles) const;
    void AddTo(QToolBar& bar, std::initializer_list<THandle> handles) const;
};
