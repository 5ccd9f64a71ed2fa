#pragma once

// The confirmation asked before an upload or a download: the question, the
// counts line of an upload, and a filter that lets only files of one
// extension through. The extension field keeps its text between uses.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

class TUploadConfirmForm : public QDialog {
    Q_OBJECT
public:
    explicit TUploadConfirmForm(QWidget* parent = nullptr);

    QLabel* Label1() const { return m_label1; }
    QLabel* Label2() const { return m_label2; }
    QCheckBox* cbUploadOnly() const { return m_uploadOnly; }
    QLineEdit* edFileTypes() const { return m_fileTypes; }

    // True when a file of that name passes the filter: the filter is off, or
    // the name's extension (from its last ".") equals the field's text,
    // both upper-cased.
    bool Passes(const QString& fileName) const;
    static bool ExtensionMatches(const QString& fileName, const QString& ext);
    // "(3 files 2.00kb)", "(1 files 512bytes)".
    static QString CountsText(qint64 files, qint64 totalBytes);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void UpdateField();

    QLabel* m_label1;
    QLabel* m_label2;
    QCheckBox* m_uploadOnly;
    QLineEdit* m_fileTypes;
};
