#pragma once

// "Decompression wizard": the folder to unpack into, whether and where the
// downloaded archive is kept, its password, then download and unpack with
// progress.

#include "ArchiveWizard.h"

class QLineEdit;

class TDecompressWizardForm : public TArchiveWizard {
    Q_OBJECT
public:
    explicit TDecompressWizardForm(QWidget* parent = nullptr);

    // Downloads and unpacks when page 2 is left forward; false keeps the
    // wizard on page 2.
    std::function<bool()> OnDecompress;

    void BackButtonClick() override;
    void SelectDirectoryBtnClick(); // "..." of the target folder
    void BitBtn2Click();            // "..." of the archive's folder

    QLineEdit* DirectoryEdit1() const { return m_target; }
    QLineEdit* PassEdit() const { return m_pass; }

protected:
    bool RunStep() override;

private:
    QLineEdit* m_target;
    QLineEdit* m_pass;
};
