#pragma once

/** A canvas tool. Layers own their tools and delete them through this base. */
class SxTool
{
public:
    virtual ~SxTool() = default;

    /** True while the tool is the document's current tool. */
    virtual bool isActive() const = 0;
};
