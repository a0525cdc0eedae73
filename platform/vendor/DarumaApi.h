#pragma once

// The Daruma fiscal-printer library.

#include "platform/vendor/VendorLibrary.h"

#include <span>

namespace platform::vendor {

inline constexpr char darumaLibrary[] = "libDarumaFramework.so";

// Every entry point takes texts as zero-terminated 8-bit strings and integers
// by value, writes its outputs into buffers or integers the caller supplies,
// and returns a 32-bit result code. Only the entry points the driver calls
// have a slot; the others are looked up so that a library lacking one is
// refused, but never called.
// A slot is named after its entry point without the suffix "_ECF_Daruma".
struct DarumaApi
{
    int (*confCadastrar)(const char *, const char *, const char *) = nullptr;
    int (*eAbrirGaveta)() = nullptr;
    int (*eAcionarGuilhotina)(const char *) = nullptr;
    int (*eInterpretarAviso)(int, char *) = nullptr;
    int (*eInterpretarErro)(int, char *) = nullptr;
    int (*eInterpretarRetorno)(int, char *) = nullptr;
    int (*eTEF_TravarTeclado)(int) = nullptr;
    int (*iCCDAbrirSimplificado)(const char *, const char *, const char *, const char *) = nullptr;
    int (*iCCDEstornar)(const char *, const char *, const char *, const char *) = nullptr;
    int (*iCCDFechar)() = nullptr;
    int (*iCCDImprimirTexto)(const char *) = nullptr;
    int (*iCCDSegundaVia)() = nullptr;
    int (*iCFAbrir)(const char *, const char *, const char *) = nullptr;
    int (*iCFCancelar)() = nullptr;
    int (*iCFCancelarItem)(const char *) = nullptr;
    int (*iCFEfetuarPagamentoFormatado)(const char *, const char *) = nullptr;
    int (*iCFEncerrar)(const char *, const char *) = nullptr;
    int (*iCFLancarAcrescimoItem)(const char *, const char *, const char *) = nullptr;
    int (*iCFLancarDescontoItem)(const char *, const char *, const char *) = nullptr;
    int (*iCFTotalizarCupom)(const char *, const char *) = nullptr;
    int (*iCFVender)(const char *,
                     const char *,
                     const char *,
                     const char *,
                     const char *,
                     const char *,
                     const char *,
                     const char *)
        = nullptr;
    int (*iCNFAbrir)(const char *, const char *, const char *) = nullptr;
    int (*iCNFCancelar)() = nullptr;
    int (*iCNFEfetuarPagamento)(const char *, const char *, const char *) = nullptr;
    int (*iCNFEncerrar)(const char *) = nullptr;
    int (*iCNFReceberSemDesc)(const char *, const char *) = nullptr;
    int (*iCNFTotalizarComprovante)(const char *, const char *) = nullptr;
    int (*iEstornarPagamento)(const char *, const char *, const char *, const char *) = nullptr;
    int (*iLeituraX)() = nullptr;
    int (*iMFLer)(const char *, const char *) = nullptr;
    int (*iMFLerSerial)(const char *, const char *) = nullptr;
    int (*iRGAbrir)(const char *) = nullptr;
    int (*iRGFechar)() = nullptr;
    int (*iRGImprimirTexto)(const char *) = nullptr;
    int (*iReducaoZ)(const char *, const char *) = nullptr;
    int (*iSangria)(const char *, const char *) = nullptr;
    int (*iSuprimento)(const char *, const char *) = nullptr;
    int (*rCFSubTotal)(char *) = nullptr;
    int (*rDataHoraImpressora)(char *, char *) = nullptr;
    int (*rEfetuarDownloadMF)(const char *) = nullptr;
    int (*rGerarEspelhoMFD)(const char *, const char *, const char *) = nullptr;
    int (*rGerarRelatorio)(const char *, const char *, const char *, const char *) = nullptr;
    int (*rLeituraX)() = nullptr;
    int (*rLerAliquotas)(char *) = nullptr;
    int (*rLerMeiosPagto)(char *) = nullptr;
    int (*rRetornarDadosReducaoZ)(char *) = nullptr;
    int (*rRetornarInformacao)(const char *, char *) = nullptr;
    int (*rStatusGaveta)(int *) = nullptr;
    int (*rStatusImpressora)(char *) = nullptr;
    int (*rStatusImpressoraBinario)(char *) = nullptr;
    int (*rStatusUltimoCmdInt)(int *, int *) = nullptr;
    int (*rVerificarImpressoraLigada)() = nullptr;
    int (*rVerificarReducaoZ)(char *) = nullptr;
    int (*regAlterarValor_Daruma)(const char *, const char *) = nullptr;
    int (*regRetornaValorChave)(const char *, const char *, char *) = nullptr;
};

// The look-ups in their order.
std::span<const EntryPoint<DarumaApi>> darumaEntryPoints();

} // namespace platform::vendor
