#pragma once
// Files rewritten after every small change (the recovery file of an open receipt), written by
// one long-lived thread, each with its latest content only: a content handed while an earlier
// one of the same file still waits replaces it, so a burst of changes costs a write or two, not
// one each. The content is made on the writer's thread from what the caller handed (a copy of
// the data taken when it was handed). Every write replaces the file in one step after its bytes
// have reached the disk, so a crash at any moment leaves the file's last written content whole.
// A content handed after a quiet spell is written at once; within a burst the writes of one
// file are at least BackgroundWriteGapMs apart. Write waits for its content (the moments that
// must not depend on the thread: a receipt closed or finished, the window closing); the
// thread writes what is left and ends with the main-thread singletons, or at the program's
// end when there is no application object, and starts again when a content is next handed.
#include <QByteArray>
#include <QString>

#include <functional>

// The shortest time between two background writes of one file.
constexpr int BackgroundWriteGapMs = 50;

// Hands the file's next content to the writer; Make runs on the writer's thread and gives the
// bytes (what it raises fails that write). When a background write of this file failed since
// the file was last handed, raises that failure (EInOutError) after handing the new content.
void PutFileInBackground(const QString &FileName, std::function<QByteArray()> Make);
// Hands the content and waits until it is on disk; raises the failure of its write.
void WriteFileNow(const QString &FileName, std::function<QByteArray()> Make);
// Waits until every content handed so far is on disk (failures are raised by the files' next
// Put or Write).
void FlushBackgroundFiles();
