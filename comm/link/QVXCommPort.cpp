#include "comm/link/QVXCommPort.h"

#include <algorithm>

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

// ---- lost drives ------------------------------------------------------------

bool CQVXCommPort::FindLost(int address, unsigned long long* answeredUpTo)
{
    CSingleLock lock(&m_lostLock, TRUE);
    for (const LostDrive& drive : m_lostDrives) {
        if (drive.address == address) {
            if (answeredUpTo)
                *answeredUpTo = drive.answeredUpTo;
            return true;
        }
    }
    return false;
}

bool CQVXCommPort::IsDriveLost(int address) { return FindLost(address, nullptr); }

int CQVXCommPort::GetLostDriveCount()
{
    CSingleLock lock(&m_lostLock, TRUE);
    return static_cast<int>(m_lostDrives.size());
}

// The request that found the drive silent was its probe: those already waiting when it
// was written share its outcome (`mark`, ArrivalMark's count then); a later one may find
// the drive answering again and probes for itself.
void CQVXCommPort::NoteDriveLost(int address, unsigned long long mark)
{
    CSingleLock lock(&m_lostLock, TRUE);
    for (LostDrive& drive : m_lostDrives) {
        if (drive.address == address) {
            drive.answeredUpTo = mark;
            return;
        }
    }
    m_lostDrives.push_back({address, mark});
    m_probeCursor = 0;
}

void CQVXCommPort::ForgetLostDrives()
{
    CSingleLock lock(&m_lostLock, TRUE);
    m_lostDrives.clear();
    m_probeCursor = 0;
}

bool CQVXCommPort::MayAskDrive(int address, unsigned long long arrival)
{
    unsigned long long answeredUpTo = 0;
    if (!FindLost(address, &answeredUpTo))
        return true;
    if (arrival < answeredUpTo)
        return false;  // it waited for the probe that failed
    return ProbeLostDrive(address);
}

// A request that came before the probe was written waited for it and shares its
// outcome; one that came while it was on the line may find the drive answering
// again, and probes for itself.
bool CQVXCommPort::ProbeLostDrive(int address)
{
    LONG version = 0;
    const unsigned long long mark = ArrivalMark();
    const bool answered = AnswersProbe(address, version);
    {
        CSingleLock lock(&m_lostLock, TRUE);
        const auto found = std::find_if(m_lostDrives.begin(), m_lostDrives.end(),
                                        [address](const LostDrive& drive) { return drive.address == address; });
        if (found == m_lostDrives.end())
            return true;  // found meanwhile
        if (!answered) {
            found->answeredUpTo = mark;
            return false;
        }
        m_lostDrives.erase(found);
        m_probeCursor = 0;
    }
    OnDriveFound(address, version);
    return true;
}

int CQVXCommPort::NextDriveToProbe()
{
    CSingleLock lock(&m_lostLock, TRUE);
    if (m_lostDrives.empty())
        return -1;
    if (m_probeCursor >= m_lostDrives.size())
        m_probeCursor = 0;
    return m_lostDrives[m_probeCursor++].address;
}
