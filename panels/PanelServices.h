#pragma once

/** What the panels give the libraries below them, installed once at program start-up. */
namespace PanelServices
{
/** The layers tell their image lists apart by the list's component name: installs that lookup. */
void installImageListNameLookup();

/** Removes it again (tests). */
void uninstallImageListNameLookup();

/** The layer rows' "srcImageButton" opens the source-image wizard: installs that opener. */
void installSourceWizardOpener();

/** Removes it again (tests). */
void uninstallSourceWizardOpener();
/** The layers make their settings panels through this factory: installs the panels' one. */
void installLayerPanelFactory();

/** Puts back the factory before it (tests). */
void uninstallLayerPanelFactory();

/** The collage's "Auto Generate" opens the panels' tile wizard: installs the wizard factory. */
void installWizardFactory();

/** Puts back the factory before it (tests). */
void uninstallWizardFactory();
} // namespace PanelServices
