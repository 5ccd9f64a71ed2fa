#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QSpinBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTabWidget;

struct TOptions;

// "FTP Client option": edits the options value it is given (e-mail address
// and proxy, start-up choices, the two extension lists that decide binary or
// ASCII transfers in Auto mode, the local double-click choice and the sound
// files).
//
// Showing the dialog fills its controls from the options. The controls are
// the settings themselves: closing by either button keeps every field but
// the two lists in the options; "OK" also takes the lists and writes
// Binare.lst and ascii.lst, "Cancel" reads both lists back from the files.
// The "Explorer" controls change the double-click choice at once. Escape and
// closing the window act as "Cancel".
class TOptionForm : public QDialog {
    Q_OBJECT
public:
    explicit TOptionForm(TOptions& options, QWidget* parent = nullptr);

    TOptions& Options() const { return m_options; }

    // Called after the dialog has closed by either button (the main window
    // hands "Minimize to the TrayBar" to the tray icon).
    std::function<void()> OnClosed;

    // Handlers.
    void FormShow();
    void BinaryAddClick();
    void BinaryDeleteClick();
    void AsciiAddClick();
    void AsciiDeleteClick();
    void ConnectSoundButtonClick();
    void DisconnectSoundButtonClick();
    void TransferSoundButtonClick();
    // Stores the three "Explorer" controls into the double-click choice.
    void StoreDblClickChoice();

    void accept() override; // "OK": takes and writes the lists, then closes
    void reject() override; // "Cancel": reads the lists back, then closes
    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void AddExtension(QListWidget& list, const QString& prompt);
    static void DeleteSelected(QListWidget& list);
    void ChooseSound(QLineEdit& field);
    // The controls from the options, and the fields but the lists back.
    void ShowOptions();
    void ShowLists();
    void StoreFields();

    TOptions& m_options;
    QTabWidget* m_pages;
    QLineEdit* m_mail;
    QLineEdit* m_proxy;
    QCheckBox* m_autoRun;
    QCheckBox* m_previewFiles;
    QCheckBox* m_trayBar;
    QCheckBox* m_minimized;
    QCheckBox* m_keepTimes;
    QCheckBox* m_sizeCheck;
    QCheckBox* m_tempUpload;
    QSpinBox* m_keepAlive;
    QSpinBox* m_reconnectTries;
    QListWidget* m_binary;
    QListWidget* m_ascii;
    QRadioButton* m_upload;
    QRadioButton* m_execute;
    QCheckBox* m_alwaysDo;
    QLineEdit* m_connectSound;
    QLineEdit* m_disconnectSound;
    QLineEdit* m_transferSound;
    bool m_copyingChoice = false;
};
