/*
 * Builds a context that carries the window's font, or the default font when there is no window.
 */
#include "ClientDC.h"

#include "DCImpl.h"
#include "WndImpl.h"

CClientDC::CClientDC(CWnd* wnd)
{
    if (CWndImpl* impl = wnd ? wnd->GetImpl() : nullptr)
        m_impl->baseFont = kvui::FontFor(impl);
}

CClientDC::~CClientDC() = default;
