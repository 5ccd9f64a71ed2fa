#pragma once

// "Image Viewer": one picture of the remote folder, stretched to the window
// or at its actual size, with Previous/Next through the folder's pictures,
// Save image (BMP, PNG, JPEG, GIF) and Print image. Stays on top; one window,
// reused. The downloads behind Previous and Next are the caller's
// (OnPrevious, OnNext).

#include <QImage>
#include <QMainWindow>
#include <QString>

#include <functional>

class QAction;
class QLabel;
class QScrollArea;
class TSaveJPEGForm;

class TImageViewerForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TImageViewerForm(QWidget* parent = nullptr);
    ~TImageViewerForm() override;

    QAction* Action(const QString& name) const;
    QLabel* PreviewImage() const { return m_image; }
    QScrollArea* PrevScroll() const { return m_scroll; }
    TSaveJPEGForm& SaveJPEGForm();

    // The placeholder "loading.dat" of the program's folder (a drawn one when
    // it is missing or unreadable), shown at once.
    void ShowLoading();
    // Decodes a picture file; on failure the decoder's error is shown and
    // false returned. `fileName` is the name proposed when saving.
    bool LoadPicture(const QString& path, const QString& fileName);
    void SetPicture(const QImage& image, const QString& fileName);
    const QImage& Picture() const { return m_picture; }
    QString FileName() const { return m_fileName; }
    int Index() const { return m_index; }
    void SetIndex(int index) { m_index = index; }

    bool Stretched() const;
    // Places the picture after the checked view mode.
    void ApplyViewMode();

    // Commands.
    void SaveImageActionExecute();
    void PrintImageActionExecute();
    // Writes the picture in the format of the file's extension (the JPEG
    // options are asked first); false when nothing was written.
    bool SaveImageTo(const QString& path);

    std::function<void()> OnPrevious;
    std::function<void()> OnNext;
    std::function<void()> OnClosed;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QAction* NewAction(const QString& name, const QString& caption, const QKeySequence& key = {});
    void Error(const QString& text);

    QScrollArea* m_scroll = nullptr;
    QWidget* m_panel = nullptr;
    QLabel* m_image = nullptr;
    TSaveJPEGForm* m_jpeg = nullptr;
    QImage m_picture;
    QString m_fileName;
    int m_index = -1;
};
