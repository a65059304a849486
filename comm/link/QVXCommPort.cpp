#include "comm/link/QVXCommPort.h"

#include "foundation/DThread.h"
#include "platform/core/Clock.h"
#include "platform/core/SingleLock.h"

void CQVXCommPort::WakeReader()
{
    m_arrival.SetEvent();
    if (CDThread* reader = m_reader.load())
        reader->Wake();
}

void CQVXCommPort::NoteAnswerUnderway(bool underway)
{
    if (std::atomic<bool>* flag = m_answerUnderway.load())
        flag->store(underway);
}

void CQVXCommPort::WaitForArrival(int ms)
{
    if (ms <= 0)
        return;
    if (WakesReader())
        m_arrival.Lock(static_cast<DWORD>(ms));
    else
        Sleep(1);
}

CString CQVXCommPort::GetName()
{
    CSingleLock lock(&m_lock, TRUE);
    return m_name;
}

void CQVXCommPort::SetName(const CString& name)
{
    CSingleLock lock(&m_lock, TRUE);
    m_name = name;
}

BYTE CQVXCommPort::GetOpenState()
{
    CSingleLock lock(&m_lock, TRUE);
    return m_openState;
}

void CQVXCommPort::SetOpenState(BYTE state)
{
    CSingleLock lock(&m_lock, TRUE);
    m_openState = state;
}
