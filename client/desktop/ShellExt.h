#pragma once

// TShellExt asks the desktop how a file name extension is registered: the
// file type behind it (a MIME type name), the type's readable description,
// its icon, and the command of the application that opens it by default.
// It only reads; it never changes an association.

#include <QIcon>
#include <QObject>
#include <QString>

class TShellExt : public QObject {
    Q_OBJECT
    Q_PROPERTY(QIcon Icon READ Icon WRITE SetIcon)
    Q_PROPERTY(int IconIndex READ IconIndex WRITE SetIconIndex)
    Q_PROPERTY(QString ExtDescription READ ExtDescription WRITE SetExtDescription)
    Q_PROPERTY(QString FileDescription READ FileDescription WRITE SetFileDescription)
    Q_PROPERTY(QString Extension READ Extension WRITE SetExtension)
    Q_PROPERTY(QString OpenWith READ OpenWith WRITE SetOpenWith)
    Q_PROPERTY(bool OpenWithMe READ OpenWithMe WRITE SetOpenWithMe)
    Q_PROPERTY(QString ParamString READ ParamString WRITE SetParamString)

public:
    explicit TShellExt(QObject* parent = nullptr);

    QIcon Icon() const { return m_icon; }
    void SetIcon(const QIcon& icon) { m_icon = icon; }

    int IconIndex() const { return m_iconIndex; }
    void SetIconIndex(int index) { m_iconIndex = index; }

    // The MIME type name of the extension ("text/plain"); empty when unknown.
    QString ExtDescription() const { return m_extDescription; }
    void SetExtDescription(const QString& text) { m_extDescription = text; }

    // The readable description of that type.
    QString FileDescription() const { return m_fileDescription; }
    void SetFileDescription(const QString& text) { m_fileDescription = text; }

    // The extension to look up, with its dot (".txt").
    QString Extension() const { return m_extension; }
    void SetExtension(const QString& ext);

    // The program of the type's open command; "[Self]" at creation.
    QString OpenWith() const;
    // Taken only while OpenWithMe is false.
    void SetOpenWith(const QString& program);

    bool OpenWithMe() const { return m_openWithMe; }
    // True also points OpenWith at the running program.
    void SetOpenWithMe(bool value);

    // The parameters of the type's open command ("%F").
    QString ParamString() const;
    void SetParamString(const QString& params);

    // Looks Extension up and fills ExtDescription, FileDescription, Icon,
    // OpenWith and ParamString; clears OpenWithMe. An extension nobody knows
    // (or an empty one) leaves every text empty and the icon null.
    // The default application is asked only when OpenWith or ParamString is
    // first read, since asking it costs a process start.
    bool ReadAssociation();

    // Splits an open command into its program and its parameters. A program
    // in double quotes ends at the closing quote; the parameters are the rest
    // without leading spaces, and a single quoted parameter loses its quotes
    // ("\"/opt/ed\" \"%1\"" -> /opt/ed, %1). Otherwise the program ends at
    // the first space.
    static void SplitOpenCommand(const QString& cmd, QString& openWith, QString& params);

    // The Exec line of a .desktop file's [Desktop Entry] group, with the
    // file format's escapes (\s \n \t \r \\) resolved; empty when there is none.
    static QString ExecLineOf(const QString& desktopFilePath);

    // The Exec line of the default application of a MIME type, as
    // `xdg-mime query default` names it; empty when there is none or xdg-mime
    // is missing. Answers are remembered for the run.
    static QString DefaultOpenCommand(const QString& mimeType);
    // Forgets the remembered answers (after the user changed a default).
    static void ForgetOpenCommands();

private:
    void ResolveOpenCommand() const;

    QIcon m_icon;
    int m_iconIndex = 0;
    QString m_extDescription;
    QString m_fileDescription;
    QString m_extension;
    bool m_openWithMe = true;
    // Filled on first read from the type named in m_pendingType.
    mutable QString m_openWith;
    mutable QString m_paramString;
    mutable QString m_pendingType;
};
