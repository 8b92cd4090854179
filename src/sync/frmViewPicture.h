#pragma once
// The picture viewer: a borderless, stay-on-top window beside the product lists that shows one
// product picture stretched over its whole area. Any key pressed while it has the focus closes it.
//
// One viewer serves every call of ShowPicture until ClosePictureViewer(true) frees it (the lists
// do so when they close).
#include "frmBaseForm.h"

class QLabel;

class TFormViewPicture : public TBaseForm {
    Q_OBJECT
public:
    explicit TFormViewPicture(QWidget* parent = nullptr);
    QLabel* Image = nullptr;  // fills the window, contents stretched
    QString FileName;         // the picture shown last

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// Shows the picture file in the viewer, sized to the width "PicWidth" of the settings (nothing at
// all when that is 0 or less) with the picture's proportions, in the bottom right corner of the
// window that is active, which keeps the focus. A missing file keeps the previous picture and
// height.
void ShowPicture(const QString& fileName);
// Data/Pic/<code>.jpg through ShowPicture; when that file does not exist the viewer is closed and
// the answer is false.
bool ShowProductPicture(const QString& code);
// Hides the viewer when it is showing; with freeViewer it is destroyed as well.
void ClosePictureViewer(bool freeViewer);
// The viewer, or nullptr when none exists.
TFormViewPicture* PictureViewer();
// The viewer height for a picture of the given size at width w: h * w / width, rounded to the
// nearest integer, halves to even; 0 when the picture has no width or height.
int PictureViewerHeight(int pictureWidth, int pictureHeight, int w);
