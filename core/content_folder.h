// Where the content is: the installation folder the registry names, or the saver's own folder.
#pragma once

// Keeps installDir when it holds the content ("links.txt" and "Data\gameobjs.txt"); else takes
// the folder of the running executable when that does, so a saver run where it was unpacked
// (double-clicked, or tested from its context menu before any installation) finds its content.
// When neither does, installDir stays as the registry says and contentSearchNote tells the
// message that will stop the program which folders were looked in.
void ChooseInstallDir();
