#pragma once

// "Confirm File/Folder Delete": the question before a remote delete, with a
// filter that lets only files of one extension be deleted. The box is
// cleared on every showing; the extension keeps its text for the run.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

class TConfirmDeleteForm : public QDialog {
    Q_OBJECT
public:
    explicit TConfirmDeleteForm(QWidget* parent = nullptr);

    QLabel* StaticText() const { return m_staticText; }
    QCheckBox* cbUploadOnly() const { return m_uploadOnly; }
    QLineEdit* edFileTypes() const { return m_fileTypes; }

    // The question for a selection: one name, or the number of items.
    static QString Question(const QStringList& selectedNames);
    // True when a file of that name is to be deleted: the box is off, or the
    // name's extension (from its last ".", dot included) equals the whole
    // field, both upper-cased.
    bool Passes(const QString& fileName) const;
    static bool ExtensionMatches(const QString& fileName, const QString& ext);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void cbUploadOnlyClick();

    QLabel* m_staticText;
    QCheckBox* m_uploadOnly;
    QLineEdit* m_fileTypes;
};
