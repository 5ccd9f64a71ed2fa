#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// "Edit file": the name of a project node and, for a file node, its local path.
class TEditProgFileForm : public QDialog {
    Q_OBJECT
public:
    explicit TEditProgFileForm(QWidget* parent = nullptr);

    // Fills the fields from a node's name and path; `isFile` enables the
    // path. `mayBeEmpty`: the name may be left empty (a project's).
    void SetNode(bool isFile, const QString& name, const QString& path, bool mayBeEmpty);
    bool IsFile() const { return m_isFile; }
    QLineEdit* FileName() const { return m_fileName; }
    QLineEdit* LocalPathEdit() const { return m_localPath; }

    void BrowseButtonClick();
    // OK closes only on a name the project file can hold (and not empty
    // for a folder or a file); otherwise the user is told why.
    void accept() override;

private:
    QLineEdit* m_fileName;
    QLineEdit* m_localPath;
    QPushButton* m_browse;
    bool m_isFile = false;
    bool m_mayBeEmpty = true;
};
