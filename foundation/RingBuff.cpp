/*
 * A byte ring whose size is a power of two, so masking with m_mask wraps both indices. Every
 * public call holds one mutex, and the Locked helpers do the work for callers that already hold
 * it. m_readIndex points at the slot read last, and m_writeIndex at the next free slot. The ring
 * is empty when the slot after the read index is the write index, and full when the two are equal,
 * so it holds at most size - 1 bytes.
 */
#include "RingBuff.h"

#include <cstdlib>

#include "platform/core/SingleLock.h"

namespace {
// 2^31 does not fit the 32-bit size field; larger requests get 2^30.
int SizeFromBits(int sizeBits)
{
    // Only the low five bits count, capped at 30: 10 gives 1024 bytes, which hold 1023.
    const unsigned bits = static_cast<unsigned>(sizeBits) & 31u;
    return static_cast<int>(1u << (bits > 30 ? 30 : bits));
}
}  // namespace

CRingBuff::CRingBuff(int sizeBits)
    : m_size(SizeFromBits(sizeBits)),
      m_mask(m_size - 1),
      m_storage(static_cast<BYTE*>(std::malloc(static_cast<size_t>(m_size))))
{
    Clear();
}

CRingBuff::~CRingBuff() { std::free(m_storage); }

int CRingBuff::PutByte(BYTE b)
{
    CSingleLock lock(&m_lock, TRUE);
    return PutByteLocked(b);
}

int CRingBuff::GetByte()
{
    CSingleLock lock(&m_lock, TRUE);
    return GetByteLocked();
}

int CRingBuff::PutByteLocked(BYTE b)
{
    if (!m_storage)
        return kNoStorage;
    if (m_writeIndex == m_readIndex)
        return kFull;
    m_storage[m_writeIndex] = b;
    m_writeIndex = (m_writeIndex + 1) & m_mask;
    ++m_count;
    return kOk;
}

int CRingBuff::GetByteLocked()
{
    if (!m_storage)
        return kNoStorage;
    // Reading first steps the index and then fetches, because m_readIndex marks the slot already
    // consumed.
    const int next = (m_readIndex + 1) & m_mask;
    if (next == m_writeIndex)
        return kEmpty;
    m_readIndex = next;
    --m_count;
    return m_storage[m_readIndex];
}

int CRingBuff::UngetByte(BYTE b)
{
    CSingleLock lock(&m_lock, TRUE);
    if (!m_storage)
        return kNoStorage;
    const int back = (m_readIndex - 1) & m_mask;
    if (back == m_writeIndex)
        return kFull;
    // The byte goes into the slot just consumed, which is the slot the next GetByte fetches, and
    // the index then steps back.
    m_storage[m_readIndex] = b;
    m_readIndex = back;
    ++m_count;
    return kOk;
}

// One lock for the whole span: a link moves hundreds of bytes a turn, and
// another thread's bytes never land inside a write or a read.
int CRingBuff::Read(int n, BYTE* buffer)
{
    CSingleLock lock(&m_lock, TRUE);
    if (!m_storage)
        return kNoStorage;
    if (m_count == 0)
        return kEmpty;
    int taken = 0;
    while (taken < n) {
        const int b = GetByteLocked();
        if (b < 0)
            break;
        buffer[taken++] = static_cast<BYTE>(b);
    }
    return taken;
}

int CRingBuff::Write(const BYTE* buffer, int n)
{
    CSingleLock lock(&m_lock, TRUE);
    if (!m_storage)
        return kNoStorage;
    // On the first failure the code is returned, but the bytes already put stay in the ring.
    for (int i = 0; i < n; ++i) {
        const int result = PutByteLocked(buffer[i]);
        if (result != kOk)
            return result;
    }
    return n;
}

void CRingBuff::Clear()
{
    CSingleLock lock(&m_lock, TRUE);
    m_readIndex = 0;
    m_writeIndex = 1 & m_mask;  // a one-byte ring is at once full and empty
    m_count = 0;
}

void CRingBuff::SaveState(RingBuffState& state)
{
    CSingleLock lock(&m_lock, TRUE);
    state = {m_writeIndex, m_readIndex, m_count};
}

void CRingBuff::RestoreState(const RingBuffState& state)
{
    CSingleLock lock(&m_lock, TRUE);
    // The indices are masked to fit this ring, while the count is taken as given.
    m_writeIndex = state.writeIndex & m_mask;
    m_readIndex = state.readIndex & m_mask;
    m_count = state.count;
}

int CRingBuff::GetCount()
{
    CSingleLock lock(&m_lock, TRUE);
    return m_count;
}
