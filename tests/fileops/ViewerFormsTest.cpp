// The two viewers and the editor as windows: what they write, print and show.
#include "HtmlEditorWindow.h"
#include "ImageCodecs.h"
#include "ImageViewerForm.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "SaveJPEGForm.h"
#include "TestSupport.h"
#include "ViewFileForm.h"
#include "ViewRules.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Gives each test its own temporary folder and a scripted prompt in place of real dialogs. Answers
// are queued before the action that asks, and Asked keeps what was asked for checking afterwards.
class ViewerFormsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        IPrompt::SetInstance(&Prompt);
    }
    // The instance points at a member of the fixture, which is destroyed after each test, so it is
    // cleared here or later code would reach a dead object.
    void TearDown() override { IPrompt::SetInstance(nullptr); }
    QString Path(const QString& name) const { return Dir.filePath(name); }

    QTemporaryDir Dir;
    TScriptedPrompt Prompt;
};

// A picture with many colours and an alpha channel, so filters and colour
// handling have something to get wrong.
QImage TestPicture(int w, int h, bool alpha)
{
    QImage img(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // The colour values wrap at 256 and change along both axes. At width 37 the alpha runs from 40
    // at x = 0 to 148 at x = 36, so no pixel is fully transparent and none loses its colour.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgba((x * 7 + y) & 255, (y * 13) & 255, (x * y) & 255, alpha ? (x * 3 + 40) & 255 : 255));
    return img;
}

// A picture of four flat colours: GIF keeps it exactly.
QImage FlatPicture()
{
    QImage img(40, 30, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(0, 0, 20, 15, Qt::red);
    p.fillRect(20, 0, 20, 15, Qt::green);
    p.fillRect(0, 15, 20, 15, Qt::blue);
    p.fillRect(20, 15, 20, 15, Qt::white);
    return img;
}

bool SamePixels(const QImage& a, const QImage& b)
{
    // A decoder may return another storage format than the source had, for instance indexed
    // colours from a GIF, and QImage treats pictures of different formats as unequal. Bringing
    // both to ARGB32 leaves only the pixels to differ.
    return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

// The filter byte of every row of a PNG's image data.
QList<int> PngRowFilters(const QByteArray& png, int& width, int& bpp)
{
    QList<int> filters;
    QByteArray idat;
    // The walk starts behind the eight-byte PNG signature. A chunk is a four-byte length, a
    // four-byte type, the data and a four-byte checksum, so the next one lies 12 + len further: an
    // IHDR of 13 data bytes at 8 puts the next chunk at 33.
    qsizetype pos = 8;
    int height = 0;
    while (pos + 8 <= png.size()) {
        const quint32 len = qFromBigEndian<quint32>(png.constData() + pos);
        const QByteArray type = png.mid(pos + 4, 4);
        const QByteArray data = png.mid(pos + 8, len);
        if (type == "IHDR") {
            width = int(qFromBigEndian<quint32>(data.constData()));
            height = int(qFromBigEndian<quint32>(data.constData() + 4));
            // Byte 9 of IHDR is the colour type, where 6 means RGB with alpha. Anything else is
            // counted as three bytes a pixel, so the helper fits only eight-bit RGB and RGBA
            // files.
            bpp = data.at(9) == 6 ? 4 : 3;
        } else if (type == "IDAT") {
            // One zlib stream may be spread over several IDAT chunks, so they are joined before
            // unpacking.
            idat += data;
        }
        pos += 12 + len;
    }
    QByteArray sized(4, 0);
    // qUncompress wants the unpacked size as four big-endian bytes in front of the zlib data. A
    // row is one filter byte plus its pixels: 37 pixels of 4 bytes give 149 bytes, and 23 such
    // rows give 3427.
    qToBigEndian<quint32>(quint32((width * bpp + 1) * height), sized.data());
    const QByteArray raw = qUncompress(sized + idat);
    for (int y = 0; y < height; ++y)
        filters << int(raw.at(qsizetype(y) * (width * bpp + 1)));
    return filters;
}

} // namespace

TEST_F(ViewerFormsTest, PngRowsAllUseTheUpFilterAndDecodeUnchanged)
{
    for (bool alpha : {false, true}) {
        const QImage picture = TestPicture(37, 23, alpha);
        const QByteArray png = ImageCodecs::EncodePngUp(picture);
        int width = 0, bpp = 0;
        const QList<int> filters = PngRowFilters(png, width, bpp);
        EXPECT_EQ(width, 37);
        EXPECT_EQ(bpp, alpha ? 4 : 3);
        // Filter type 2 is Up. The round brackets build 23 copies of the value 2; braces would
        // build a list holding 23 and 2.
        EXPECT_EQ(filters, QList<int>(23, 2)) << alpha;
        EXPECT_TRUE(SamePixels(QImage::fromData(png, "PNG"), picture)) << alpha;
    }
}

// Save image writes the format of the chosen name's extension.
TEST_F(ViewerFormsTest, SaveImageByExtension)
{
    TImageViewerForm viewer;
    viewer.SetPicture(FlatPicture(), "logo.png");
    const QImage original = FlatPicture();

    struct Case {
        const char* name;
        const char* magic; // first bytes of the file; nullptr = no file
        bool exact;        // decodes to the same pixels
    } cases[] = {
        {"a.bmp", "BM", true},
        {"a.PNG", "\x89PNG", true},
        {"a.gif", "GIF8", true},
        {"a.tif", nullptr, false}, // unknown: nothing written, the user is told
    };
    for (const Case& c : cases) {
        Prompt.Clear();
        const QString path = Path(c.name);
        viewer.SaveImageTo(path);
        if (!c.magic) {
            EXPECT_FALSE(QFile::exists(path)) << c.name;
            ASSERT_EQ(Prompt.Asked.size(), 1);
            EXPECT_EQ(Prompt.Asked[0].Caption.toStdString(), "Error!");
            continue;
        }
        const QByteArray bytes = ReadFile(path);
        EXPECT_TRUE(bytes.startsWith(c.magic)) << c.name;
        EXPECT_TRUE(SamePixels(QImage::fromData(bytes), original)) << c.name;
    }

    // JPEG asks its options first: Cancel writes nothing, OK writes with them.
    Prompt.Clear();
    Prompt.AnswerDialog(false);
    EXPECT_FALSE(viewer.SaveImageTo(Path("a.jpeg")));
    EXPECT_FALSE(QFile::exists(Path("a.jpeg")));
    ASSERT_EQ(Prompt.Asked.size(), 1);
    EXPECT_EQ(Prompt.Asked[0].Text.toStdString(), "JPEG option");

    Prompt.AnswerDialog(true, {{"CompressQual", 95}, {"Grayscale", true}, {"Smoothing", true}});
    EXPECT_TRUE(viewer.SaveImageTo(Path("a.jpg")));
    EXPECT_TRUE(Prompt.Asked.last().MissingFields.isEmpty());
    EXPECT_EQ(viewer.SaveJPEGForm().findChild<QLabel*>("CompQualLabel")->text().toStdString(), "95");
    const QImage grey = QImage::fromData(ReadFile(Path("a.jpg")), "JPEG");
    ASSERT_FALSE(grey.isNull());
    // The source picture is red, green, blue and white, so a grey result can only come from the
    // Grayscale option. JPEG loses detail, so the size is compared and not the pixels.
    EXPECT_TRUE(grey.isGrayscale());
    EXPECT_EQ(grey.size(), original.size());

    // Save image proposes the picture's name; a name without extension becomes a bitmap.
    Prompt.Clear();
    Prompt.AnswerFile(Path("noext"));
    viewer.Action("SaveImageAction")->trigger();
    EXPECT_TRUE(ReadFile(Path("noext.bmp")).startsWith("BM"));
}

TEST_F(ViewerFormsTest, StretchAndActualSizePlaceThePicture)
{
    TImageViewerForm viewer;
    viewer.resize(500, 400);
    viewer.show();
    const QImage picture = TestPicture(900, 300, false);
    viewer.SetPicture(picture, "wide.png");
    // The condition is never true, so this simply lets events run for the given time and the
    // layout settle before any geometry is read.
    PumpUntil([] { return false; }, 50);
    QScrollArea* scroll = viewer.PrevScroll();
    EXPECT_TRUE(viewer.Action("StretchImageViewAction")->isChecked());
    // The expected place is worked out from the viewport, which is smaller than the window. A
    // picture 900 wide does not fit there, so stretched and actual size cannot give the same
    // geometry.
    EXPECT_EQ(viewer.PreviewImage()->geometry(), ViewRules::StretchRect(picture.size(), scroll->viewport()->size()));
    EXPECT_EQ(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    viewer.Action("ActualSizeAction")->trigger();
    EXPECT_FALSE(viewer.Action("StretchImageViewAction")->isChecked());
    EXPECT_EQ(viewer.PreviewImage()->geometry(), QRect(0, 0, 900, 300));
    EXPECT_EQ(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);

    // A broken picture: the decoder's error, nothing shown, no crash.
    WriteFile(Path("broken.png"), QByteArray("\x89PNG\r\n\x1a\n", 8) + RandomBytes(200, 3));
    Prompt.Clear();
    EXPECT_FALSE(viewer.LoadPicture(Path("broken.png"), "broken.png"));
    ASSERT_EQ(Prompt.Asked.size(), 1);
    EXPECT_TRUE(Prompt.Asked[0].Text.startsWith("Can't show the picture \"broken.png\""));
    viewer.close();
}

// While a picture downloads the viewer shows "loading.dat" from the program's
// folder, or a drawn placeholder when that file is missing or broken.
TEST_F(ViewerFormsTest, LoadingPlaceholder)
{
    TImageViewerForm viewer;
    // This file lies in the program's folder and not in the test's own, so it is removed at the
    // end to keep it from reaching other tests.
    const QString file = Platform::ProgramFile("loading.dat");
    QImage bmp(33, 17, QImage::Format_RGB32);
    bmp.fill(Qt::cyan);
    ASSERT_TRUE(bmp.save(file, "BMP"));
    viewer.ShowLoading();
    EXPECT_EQ(viewer.Picture(), bmp);
    for (const QByteArray& broken : {QByteArray(), QByteArray("BM not really")}) {
        WriteFile(file, broken);
        viewer.ShowLoading();
        EXPECT_FALSE(viewer.Picture().isNull());
        EXPECT_NE(viewer.Picture().size(), bmp.size());
    }
    QFile::remove(file);
}

TEST_F(ViewerFormsTest, PrintImageAndTextToPdf)
{
    TImageViewerForm viewer;
    viewer.SetPicture(FlatPicture(), "flat.png");
    Prompt.AnswerPrint(Path("image.pdf"));
    viewer.Action("PrintImageAction")->trigger();
    EXPECT_TRUE(ReadFile(Path("image.pdf")).startsWith("%PDF"));
    Prompt.AnswerPrint(QString()); // cancelled: nothing printed
    viewer.Action("PrintImageAction")->trigger();
    // Nothing left in the queue shows that the second trigger did ask, so the empty name was
    // really taken as a cancel.
    EXPECT_EQ(Prompt.Unanswered(), 0);

    TViewFileForm text;
    text.BeginView("readme.txt");
    text.AppendLine("first");
    text.AppendLine("second");
    text.EndView();
    Prompt.AnswerPrint(Path("text.pdf"));
    text.Action("PrintAction")->trigger();
    EXPECT_TRUE(ReadFile(Path("text.pdf")).startsWith("%PDF"));
    EXPECT_EQ(text.JobTitle().toStdString(), "readme.txt");
}

TEST_F(ViewerFormsTest, TextViewerFillsSavesRtfAndKeepsArrivedLines)
{
    TViewFileForm form;
    bool closed = false;
    form.OnClosed = [&closed] { closed = true; };
    form.show();
    form.BeginView("notes.txt");
    // The samples hold what a viewer or an RTF writer could mangle: markup, a tab, braces, a
    // backslash, an empty line and characters beyond ASCII.
    const QStringList lines = {"<b>not bold</b>", "tab\there {braces} \\back", "", "caf\u00e9 \u20ac"};
    for (const QString& l : lines)
        form.AppendLine(l);
    form.EndView();
    EXPECT_EQ(form.Text().toStdString(), lines.join('\n').toStdString());
    // Arrived lines are not an edit the user can undo.
    form.Action("Action1")->trigger();
    EXPECT_EQ(form.Text().toStdString(), lines.join('\n').toStdString());

    Prompt.AnswerFont(QFont("Serif", 15));
    form.Action("FontAction")->trigger();
    EXPECT_EQ(form.FileText()->font().pointSize(), 15);

    Prompt.AnswerFile(Path("saved"));
    form.Action("SaveAction")->trigger();
    const QByteArray rtf = ReadFile(Path("saved.rtf"));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_TRUE(rtf.contains("<b>not bold</b>\\par"));
    // Braces and backslashes are RTF syntax and need a backslash in front. A tab becomes the
    // control word \tab, and the space after it ends the word and is not text.
    EXPECT_TRUE(rtf.contains("tab\\tab here \\{braces\\} \\\\back\\par"));
    EXPECT_TRUE(rtf.contains("caf\\u233?"));
    EXPECT_TRUE(rtf.contains("\\u8364?"));
    // RTF counts font sizes in half points, so the 15 points chosen above become 30.
    EXPECT_TRUE(rtf.contains("\\fs30"));
    EXPECT_TRUE(rtf.trimmed().endsWith("}"));

    form.Action("CloseAction")->trigger();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(QFile::exists(Platform::ProgramFile("viewsettings.dat")));
}

TEST_F(ViewerFormsTest, ShowTextInViewerReusesTheOneViewer)
{
    QWidget main;
    TViewFileForm& first = ShowTextInViewer(&main, "Listing of /pub", "line 1\nline 2");
    EXPECT_TRUE(first.isVisible());
    EXPECT_EQ(first.windowTitle().toStdString(), "View File");
    EXPECT_EQ(first.JobTitle().toStdString(), "Listing of /pub");
    EXPECT_EQ(first.Text().toStdString(), "line 1\nline 2");
    TViewFileForm& second = ShowTextInViewer(&main, "Listing of /", "other");
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.Text().toStdString(), "other");
    EXPECT_EQ(main.findChildren<TViewFileForm*>().size(), 1);
    second.close();
    EXPECT_EQ(second.windowModality(), Qt::NonModal);
}

TEST_F(ViewerFormsTest, HtmlEditorWritesBackWhatItRead)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        bool utf8;
        bool crlf;
    } cases[] = {
        {"CR LF, UTF-8", "<p>caf\xc3\xa9</p>\r\n<p>b</p>\r\n", true, true},
        {"LF, Latin-1", "<p>caf\xe9</p>\n", false, false},
        {"no line end", "<html></html>", true, false},
    };
    // In the second case the byte 0xE9 followed by < is not valid UTF-8, which is what makes it
    // Latin-1. Plain ASCII without a line end counts as UTF-8 with LF.
    for (const Case& c : cases) {
        // Decode fills in the encoding and line ends it found, and Encode needs that same record
        // to give back the original bytes. The text in between uses bare LF.
        THtmlEditorWindow::TTextFormat f;
        const QString text = THtmlEditorWindow::Decode(c.bytes, f);
        EXPECT_EQ(f.Utf8, c.utf8) << c.what;
        EXPECT_EQ(f.CrLf, c.crlf) << c.what;
        EXPECT_FALSE(text.contains('\r')) << c.what;
        EXPECT_EQ(THtmlEditorWindow::Encode(text, f), c.bytes) << c.what;
    }

    WriteFile(Path("page one.htm"), "<h1>Title</h1>\r\n<p>text</p>\r\n");
    THtmlEditorWindow editor;
    EXPECT_FALSE(editor.windowIcon().isNull());
    ASSERT_TRUE(editor.OpenFile(Path("page one.htm")));
    editor.UpdatePreview();
    EXPECT_TRUE(editor.Preview()->toPlainText().contains("Title"));
    editor.Source()->appendPlainText("<p>added</p>");
    EXPECT_TRUE(editor.Modified());
    ASSERT_TRUE(editor.Save());
    // The loaded text ends in a line break, so its last line is empty and appendPlainText starts
    // another below it. That is the blank line here, and the new line break is saved as CR LF like
    // the rest.
    EXPECT_EQ(ReadFile(Path("page one.htm")), QByteArray("<h1>Title</h1>\r\n<p>text</p>\r\n\r\n<p>added</p>"));
    Prompt.AnswerFile(Path("copy.htm"));
    ASSERT_TRUE(editor.SaveAs());
    EXPECT_EQ(ReadFile(Path("copy.htm")), ReadFile(Path("page one.htm")));
    EXPECT_EQ(editor.FileName(), QFileInfo(Path("copy.htm")).absoluteFilePath());

    // Closing with changes asks; Cancel keeps the window open and the file as it was.
    editor.show();
    editor.Source()->appendPlainText("more");
    Prompt.AnswerMessage(mrCancel);
    EXPECT_FALSE(editor.close());
    EXPECT_EQ(ReadFile(Path("copy.htm")), ReadFile(Path("page one.htm")));
    Prompt.AnswerMessage(mrNo);
    EXPECT_TRUE(editor.close());
}
