// The modal dialog "小说收藏夹" that stores the book on the player page, with the
// episode reached, as a favourite. It is filled from PendingFavourite.
#pragma once

#include <QDialog>

struct AppContext;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class FavouriteDialog : public QDialog {
    Q_OBJECT
public:
    explicit FavouriteDialog(AppContext& context, QWidget* parent = nullptr);

    // 按钮1 "保存": stores the record in front of the stored ones, says so and closes.
    // An empty name does nothing.
    void Save();

    [[nodiscard]] QLineEdit* nameEdit() const { return m_name; }
    [[nodiscard]] QLineEdit* positionEdit() const { return m_position; }
    [[nodiscard]] QPlainTextEdit* remarkEdit() const { return m_remark; }
    [[nodiscard]] QPushButton* saveButton() const { return m_save; }

private:
    void keepRemarkWithinLimit();

    AppContext& m_context;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_position = nullptr;
    QPlainTextEdit* m_remark = nullptr;
    QPushButton* m_save = nullptr;
};
