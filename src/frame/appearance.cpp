// The look the settings choose for the list and the folder tree.
#include "frame/mainframe.h"

#include "browser/foldertree.h"
#include "fileops/guarded.h"
#include "frame/framelayout.h"
#include "settings/programsettings.h"

#include <QPalette>

// Restyles the main listing first, then the folder tree if the layout has one. It sets every value
// again on each call, so it can be repeated after a settings change.
void TMainFrame::ApplyAppearance()
{
    Guarded([&] {
        FListing->ApplyAppearance();
        TFolderTree* tree = FLayout->Tree();
        if (!tree)
            return;
        const TProgramSettings& s = *FSettings;
        // Starting from the tree's present palette means that an invalid colour setting leaves the
        // role as it was.
        QPalette palette = tree->palette();
        const QColor background = ToQColor(s.FolderTreeBKColor);
        const QColor text = ToQColor(s.FolderTreeTextColor);
        if (background.isValid())
            palette.setColor(QPalette::Base, background);
        if (text.isValid())
            palette.setColor(QPalette::Text, text);
        tree->setPalette(palette);
        // Hot tracking: the item under the mouse is highlighted while the pointer moves over it.
        tree->setMouseTracking(s.HotTrack);
        // In a scroll area the viewport receives the pointer events, so the hover attribute
        // belongs there and not on the tree.
        tree->viewport()->setAttribute(Qt::WA_Hover, s.HotTrack);
        const QColor hover = palette.color(QPalette::Highlight);
        // The tint is the palette's highlight colour at alpha 60 of 255. The other branch sets a
        // transparent rule, which also replaces a tint left by an earlier call.
        tree->setStyleSheet(s.HotTrack ? QStringLiteral("QTreeView::item:hover { background: rgba(%1, %2, %3, 60); }")
                                             .arg(hover.red())
                                             .arg(hover.green())
                                             .arg(hover.blue())
                                       : QStringLiteral("QTreeView::item:hover { background: transparent; }"));
        tree->viewport()->update();
    });
}
