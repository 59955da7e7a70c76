#pragma once

#include <vector>

class SxTool;

/** What the tool strip sees of its owner: the layer manager's selection and the main controller's
    tools. The tools are read through their inline parts of canvas/SxTool.h, so the toolkit links
    neither the layers nor the canvas.

    getPanTool and setCurrentTool have the signatures of the controller's pair in LayerAppServices,
    so a controller that implements both interfaces serves them with one body. */
class SxToolStripModel
{
public:
    /** The application-wide tools, in strip order (none are owned by the strip). */
    virtual std::vector<SxTool*> getApplicationTools() = 0;

    /** True when exactly one layer is selected and it is the selected layer. */
    virtual bool hasSelectedLayer() = 0;

    /** That layer's tools in its order; empty without one. */
    virtual std::vector<SxTool*> getSelectedLayerTools() = 0;

    /** That layer's active tool, or null (also without one). */
    virtual SxTool* getSelectedLayerActiveTool() = 0;

    /** The shared pan tool, or null. */
    virtual SxTool* getPanTool() = 0;

    /** Deactivates the previous current tool and makes this one (or none) current. */
    virtual void setCurrentTool (SxTool* tool) = 0;

protected:
    // Implementers are never deleted through this interface.
    ~SxToolStripModel() = default;
};
