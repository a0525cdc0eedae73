#include "src/grid/XDBGridSettings.h"

TXDBGridSettings::TXDBGridSettings(TXCustomDBGrid *grid)
    : m_grid(grid)
{}

TXDBGridSettings::~TXDBGridSettings() = default;

void TXDBGridSettings::RestoreLayout() {}

void TXDBGridSettings::StoreLayout() {}
