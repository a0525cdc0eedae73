#pragma once

// The splash of theme 1: the same form 555 x 354 with an empty picture that
// takes, when created, one of three pictures by the day of the week.

#include "src/shell/fmSplash.h"

#include <QDate>

#include <functional>

class TfrmSplashAutoPecas : public TSplashForm
{
    Q_OBJECT

public:
    explicit TfrmSplashAutoPecas(QWidget *parent = nullptr);
    ~TfrmSplashAutoPecas() override;

    // The three hidden 105 x 105 pictures.
    QImage img1;
    QImage img2;
    QImage img3;

    // Where today comes from (tests pin it); the workstation's date by default.
    static void SetHoje(std::function<QDate()> hoje);

    // 1 for Sunday to Tuesday, 2 for Wednesday and Thursday, 3 for Friday
    // and Saturday.
    static int ImagemDoDia(const QDate &data);

protected:
    void FormCreate() override;
};
