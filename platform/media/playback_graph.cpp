#include "platform/media/playback_graph.h"

#include "platform/media/video_window.h"

namespace velmora {

class PlaybackEngine {};

PlaybackGraph::PlaybackGraph(QObject* parent) : QObject(parent) {}
PlaybackGraph::~PlaybackGraph() { delete window_.data(); }

HResult PlaybackGraph::RenderFile(const QString&) { return kHrNotImplemented; }
HResult PlaybackGraph::Run() { return kHrNotConnected; }
HResult PlaybackGraph::Pause() { return kHrNotConnected; }
HResult PlaybackGraph::Stop() { return kHrNotConnected; }
HResult PlaybackGraph::StopWhenReady() { return kHrNotConnected; }
HResult PlaybackGraph::GetState(long, long* state)
{
    if (state) *state = kStateStopped;
    return kHrOk;
}
HResult PlaybackGraph::CheckCapabilities(unsigned) const { return kHrFail; }
HResult PlaybackGraph::GetDuration(ReferenceTime*) const { return kHrNotConnected; }
HResult PlaybackGraph::GetCurrentPosition(ReferenceTime*) const { return kHrNotConnected; }
HResult PlaybackGraph::SetPositions(ReferenceTime*, unsigned, ReferenceTime*, unsigned) { return kHrNotConnected; }
HResult PlaybackGraph::SetNotifyWindow(QObject* window) { notifyTarget_ = window; return kHrOk; }
HResult PlaybackGraph::GetEvent(long*, std::intptr_t*, std::intptr_t*, long) { return kHrAbort; }
HResult PlaybackGraph::FreeEventParams(long, std::intptr_t, std::intptr_t) { return kHrOk; }
HResult PlaybackGraph::put_MessageDrain(QWidget*) { return kHrNoInterface; }
HResult PlaybackGraph::put_Owner(QWidget*) { return kHrNoInterface; }
HResult PlaybackGraph::put_WindowStyle(long) { return kHrNoInterface; }
HResult PlaybackGraph::put_Visible(bool) { return kHrNoInterface; }
HResult PlaybackGraph::SetWindowForeground(long) { return kHrNoInterface; }
HResult PlaybackGraph::SetWindowPosition(long, long, long, long) { return kHrNoInterface; }
HResult PlaybackGraph::GetVideoSize(long*, long*) const { return kHrNoInterface; }
QWidget* PlaybackGraph::videoWindow() const { return window_.data(); }

}  // namespace velmora
