// The JUCE module sources are added to this target as interface sources; this file only gives the
// static library a source of its own.
namespace tessaly
{
int juceTargetAnchor = 0;
}
