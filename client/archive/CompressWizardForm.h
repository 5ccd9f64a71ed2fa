#pragma once

// "Compression wizard": the archive's name and password, where the archive
// is kept, packing with progress, and "Finish" for the upload that follows.

#include "ArchiveWizard.h"

class QLineEdit;

class TCompressWizardForm : public TArchiveWizard {
    Q_OBJECT
public:
    explicit TCompressWizardForm(QWidget* parent = nullptr);

    // Packs when page 2 is left forward; false keeps the wizard on page 2.
    std::function<bool()> OnPack;

    void BackButtonClick() override;
    // The "..." button of the archive location.
    void SelectTransferSoundBtnClick();

    QLineEdit* ArchiveNameEdit() const { return m_name; }
    QLineEdit* PassEdit() const { return m_pass; }

protected:
    bool RunStep() override;

private:
    QLineEdit* m_name;
    QLineEdit* m_pass;
};
