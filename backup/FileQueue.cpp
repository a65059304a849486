/*
 * Keeps a stack of open text sources. Push opens a file on disk as a stream and PushText serves a
 * string from memory, and both skip a UTF-8 byte order mark and add the item at the head. Pop and
 * RemoveAll delete items from the head, and each item closes its stream when deleted, so the
 * newest source is read and dropped first.
 */
#include "backup/FileQueue.h"

#include <cstdint>
#include <utility>

#include "foundation/FileHelpers.h"
#include "platform/core/RegularFile.h"
#include "platform/core/StdioFile.h"

CFileQueueItem::CFileQueueItem(FILE* file, const CString& path)
    : m_file(file), m_path(path), m_name(GetFileNameFromPath(path, TRUE))
{
}

CFileQueueItem::~CFileQueueItem()
{
    if (m_file)
        fclose(m_file);
}

bool CFileQueue::Push(const CString& path, CRegularFile::Refusal* why)
{
    // A device or a pipe named as a template could be read for ever. Read as a stream: no bound.
    CRegularFile::Refusal refusal;
    FILE* file = CRegularFile::OpenStream(path, SIZE_MAX, refusal);
    if (!file) {
        if (why)
            *why = refusal;
        return false;
    }
    SkipUtf8ByteOrderMark(file);
    m_items.AddHead(new CFileQueueItem(file, path));
    return true;
}

bool CFileQueue::PushText(const CString& path, CString text)
{
    auto* item = new CFileQueueItem(nullptr, path);
    item->m_text = std::move(text);
    // The stream reads the item's own moved-in text, which lives as long as the item that closes
    // the stream.
    item->m_file = fmemopen(item->m_text.str().data(), item->m_text.str().size(), "rb");
    if (!item->m_file) {
        delete item;
        return false;
    }
    SkipUtf8ByteOrderMark(item->m_file);
    m_items.AddHead(item);
    return true;
}

void CFileQueue::Pop()
{
    if (!m_items.IsEmpty())
        delete m_items.RemoveHead();
}

void CFileQueue::RemoveAll()
{
    while (!m_items.IsEmpty())
        delete m_items.RemoveHead();
}
