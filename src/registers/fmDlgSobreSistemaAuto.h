#pragma once

// The about box of theme 1: 434 x 318, its own pictures and label colour,
// otherwise the box of fmDlgSobreSistema.h.

#include "src/registers/fmDlgSobreSistema.h"

class TfrmDlgSobreSistemaAuto : public TfrmDlgSobreSistema
{
    Q_OBJECT

public:
    explicit TfrmDlgSobreSistemaAuto(QWidget *parent = nullptr);
    ~TfrmDlgSobreSistemaAuto() override;
};

// The main window's "Sobre": the variant of the theme (TConfig::GetTemaSistema;
// 1 the one above, any other the plain box), shown modally and freed.
void MostrarSobreSistema(int TemaSistema);
