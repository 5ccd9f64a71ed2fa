#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// "Edit file": the name of a project node and, for a file node, its local path.
class TEditProgFileForm : public QDialog {
    Q_OBJECT
public:
    explicit TEditProgFileForm(QWidget* parent = nullptr);

    // Fills the fields from a node's text; `isFile` enables the path.
    void SetNode(const QString& text, bool isFile);
    // The node's new text from the fields.
    QString NodeText() const;
    QLineEdit* FileName() const { return m_fileName; }
    QLineEdit* LocalPathEdit() const { return m_localPath; }

    void BrowseButtonClick();

private:
    QLineEdit* m_fileName;
    QLineEdit* m_localPath;
    QPushButton* m_browse;
    bool m_isFile = false;
};
