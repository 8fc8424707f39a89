/*
 * Lays out the file-type check boxes in three captioned groups and mirrors them onto an
 * app::FileTypeChoice model. A user's toggle writes the model, while showChoice copies the model
 * back to the boxes and sets whether the WMV box is visible. The showing_ flag keeps those two
 * directions apart, so that writing the boxes from the model does not feed back into it.
 * Activating the page calls activate on the model before redrawing; leaving calls leave and never
 * refuses.
 */
#include "ui/shell/file_types_page.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace velloran::ui {

FileTypesPage::FileTypesPage(QWidget* parent) : SheetPage(parent) {
    const app::FileTypesTexts texts = app::readFileTypesTexts();
    auto q = [](const std::string& s) { return QString::fromStdString(s); };
    setWindowTitle(q(texts.tabCaption));

    auto* outer = new QGroupBox(q(texts.outerGroup));
    auto* groups = new QHBoxLayout(outer);
    QVBoxLayout* columns[3] = {};
    const std::string* captions[3] = {&texts.videoGroup, &texts.photoGroup, &texts.audioGroup};
    for (int g = 0; g < 3; ++g) {
        auto* group = new QGroupBox(q(*captions[g]));
        columns[g] = new QVBoxLayout(group);
        groups->addWidget(group, 1);
    }
    for (size_t i = 0; i < app::kFileTypeBoxCount; ++i) {
        const app::FileTypeBox& entry = app::fileTypeBoxes()[i];
        auto* box = new QCheckBox(QString::fromLatin1(entry.caption));
        box->setObjectName(QStringLiteral("type%1").arg(entry.controlId));
        // entry.group indexes columns directly, so it must be 0, 1 or 2, in the order video,
        // photo, audio.
        columns[int(entry.group)]->addWidget(box);
        connect(box, &QCheckBox::toggled, this, [this, i](bool on) {
            if (!showing_) choice_.setTicked(i, on);
        });
        boxes_[i] = box;
    }
    for (QVBoxLayout* column : columns) column->addStretch(1);

    selectAll_ = new QPushButton(q(texts.selectAll));
    selectAll_->setObjectName("selectAll");
    clearAll_ = new QPushButton(q(texts.clearAll));
    clearAll_->setObjectName("clearAll");
    connect(selectAll_, &QPushButton::clicked, this, [this] {
        choice_.selectAll();
        showChoice();
    });
    connect(clearAll_, &QPushButton::clicked, this, [this] {
        choice_.clearAll();
        showChoice();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(selectAll_);
    buttons->addWidget(clearAll_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(outer);
    layout->addLayout(buttons);
    layout->addStretch(1);
    showChoice();
}

void FileTypesPage::showChoice() {
    showing_ = true;
    // showing_ is true here, so the toggled handlers skip choice_ while the boxes are set.
    for (size_t i = 0; i < boxes_.size(); ++i) boxes_[i]->setChecked(choice_.ticked(i));
    boxes_[app::kWmvBoxIndex]->setVisible(choice_.wmvVisible());
    showing_ = false;
}

void FileTypesPage::pageActivated() {
    choice_.activate();
    showChoice();
}

bool FileTypesPage::pageLeaving() {
    choice_.leave();
    return true;
}

}  // namespace velloran::ui
